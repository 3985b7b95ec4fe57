#pragma once

// Linux: a read lease (F_SETLEASE), which the system grants only while nobody has the file open
// for writing or maps it for writing, and breaks when somebody opens it for writing or truncates
// it. None on a file that the user may not lease (not its owner), nor on a file system without
// leases. Where the file system is reached by writers that pass this system by (FUSE over a
// store that others write, NFS, SMB, 9p and other network file systems), a lease that is granted
// sees local writers only.
// Without a lease the times tell: a store through a shared mapping moves them only when it dirties
// a clean page, and the system cleans the pages of a disk's file system within
// vm.dirty_expire_centisecs and vm.dirty_writeback_centisecs of their first store. Memory file
// systems never clean them, and FUSE and network clients may show times that they cached.
struct WriterWatchPort
{
    int descriptor = -1;       // the leased descriptor
    bool localWriters = false; // every writer goes through this system
    bool writtenBack = false;  // a local disk's file system, whose dirty pages the system writes back
};

// A lease's break means that somebody opened the file for writing or truncated it.
constexpr bool kWatchBreakIsAWriter = true;

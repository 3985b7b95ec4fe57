#pragma once

// What kept a worker from giving the digest of its file. A failure event carries the kind as
// its integer and the file's path as its string; the window words the message.
enum class WorkerFailure
{
    NotARegularFile, // a folder, a pipe or a device
    Empty,
    Changed,         // it was written to, grew or shrank while it was being read
    OpenForWriting,  // another program had it open for writing while it was being read
    ReportedByToolkit, // opening or reading failed, and the toolkit has logged why
};

#pragma once
// A SQLite file system layer over the default one that gathers the writes of
// a write-ahead log into one write per commit.
//
// The engine writes every frame of a commit as two writes (its 24-byte head,
// then the page): a call that changes three pages makes six writes, each a
// system call. Through this layer the log's writes that follow one another
// are kept in memory and written as one, when the commit's last frame is
// written (its error is that write's error), and before anything else
// touches the log file or the shared index of its database: a read, a sync,
// a size, a truncation, a lock, a barrier of the shared index (which the
// engine passes before it publishes a commit to other readers). Readers thus
// never see a commit before its frames are in the file, and the writes reach
// the file in the order the engine made them. A gathered write that fails
// is answered by the step that wrote it, and by every later step of the
// log until the connection leaves its write transaction, so a transaction
// whose frames were lost never commits. Everything else is passed through
// unchanged.
//
// The name of the layer for sqlite3_open_v2; nullptr when it could not be
// registered (the default layer is used then).
const char* VelSqliteGatheringVfs();

#pragma once
#include <QtGlobal>

// A port on 127.0.0.1 on which nothing listens. It is picked below the
// kernel's ephemeral range (32768 and up on Linux): a port the kernel hands
// out could be taken as the local end of some other test's outgoing
// connection between this check and the caller's listen.
quint16 VelTestUnusedPort();

// A blocking socket listening on 127.0.0.1 at a port the kernel chose
// (Port), for a test peer that serves on its own thread.
int VelTestListenLoopback(int& Port);

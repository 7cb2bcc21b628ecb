#pragma once
// The device layer: the serial devices the production and trade modules
// talk to (membership-card reader, scale, receipt printer, cash drawer,
// customer display, measuring devices), each behind a small driver
// interface of its own, over Qt's serial port, with a simulated device for
// tests. The drivers are added to this library as the modules need them.

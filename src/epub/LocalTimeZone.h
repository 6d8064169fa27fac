#pragma once
// Opening an archive, libzip turns the DOS time stamp of every entry into a time_t with mktime(),
// and glibc, unless TZ is set, looks at /etc/localtime again on every such call to see whether it
// changed: one stat() per entry of every book. The reader uses none of those times.

// Sets TZ, when it is not set, to the zone glibc reads by default (":/etc/localtime"), so that the
// file is read once. Local times come out as before. Call it at the start of main(), before any
// thread exists: it changes the environment.
void PinLocalTimeZone();

#pragma once
// The details of Mobipocket and Kindle books (.mobi, .prc, .azw, .azw3), read with libmobi from
// the records' headers: the EXTH metadata records (the updated title, every author, the language,
// publisher, ISBN and date, the cover's offset), else the MOBI header's full name and locale. A
// hybrid file holds an old Mobipocket part and a KF8 part; both are asked, the KF8 part first.
// Books locked to a device keep these headers unencrypted, so their details read as any other's.

#include "formats/FormatDetails.h"

#include <QString>

FormatDetails ReadMobiDetails(const QString& path, BookFormat format = BookFormat::Mobi);

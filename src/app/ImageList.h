#pragma once
// The window's 16 x 16 images (cxImageList1). The program uses 0 start arrow, 2 book page,
// 3 waste bin, 4 large red cross, 5 opening folder, 7 small red cross, 8 green tick; 9 an eye
// for a row that a preview has shown but nothing has filed, 10 for a book whose target name was
// taken already (nothing went wrong, nothing was filed), 11 for a book that an undo took back.

#include <QIcon>

namespace ImageList {

inline constexpr int kStart = 0;
inline constexpr int kBookWaiting = 2;
inline constexpr int kWasteBin = 3;
inline constexpr int kStop = 4;
inline constexpr int kOpenFolder = 5;
inline constexpr int kFailed = 7;
inline constexpr int kDone = 8;
inline constexpr int kPreviewed = 9;
inline constexpr int kExists = 10;
inline constexpr int kUndone = 11;
inline constexpr int kCount = 12;

// The image at index (0 to kCount - 1); a null icon outside that range.
QIcon Icon(int index);
// The application's own icon.
QIcon AppIcon();

}  // namespace ImageList

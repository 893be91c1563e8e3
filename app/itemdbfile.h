#pragma once
// Loading and saving the item DB file: the whole file in one read; the text written from the
// line store in pieces.

#include "toolkit/linestore.h"

#include <QString>

// Reads the file into lines. Refuses anything but a regular file without reading from it:
// EFOpenError "Cannot open file <path>". A file too large for memory gives EOutOfResources
// "Unable to insert a line"; either way no store is returned, so the caller's list is unchanged.
LineStore ReadItemDbFile(const QString& path);

// Writes every line followed by CR LF. The file is replaced only once the whole text is written,
// so a failure leaves an existing file exactly as it was: EFCreateError "Cannot create file
// <path>" when the file cannot be created or replaced (a read-only file included), EWriteError
// "Stream write error" when writing stops short.
void WriteItemDbFile(const QString& path, const LineStore& lines);

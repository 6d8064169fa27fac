#pragma once
// What varnok-cli writes and in which language. Its own messages are Hungarian, or English when
// the language file is there, chosen once at start as the window chooses: one language at a time.

#include "base/Messages.h"  // Msg, SystemReason

#include <QString>
#include <csignal>

// Set by SIGINT and SIGTERM while a pass runs: the pass stops at once, and output that cannot be
// written without waiting is given up rather than waited for.
extern volatile std::sig_atomic_t g_organizeInterrupted;

void SetEnglishMessages(bool english);
bool EnglishMessages();

// The text of msg in the language chosen (base/CommandLineTexts.cpp holds varnok-cli's texts).
QString Text(Msg msg);

// UTF-8 to stdout / stderr, flushed.
void PrintOut(const QString& text);
void PrintErr(const QString& text);
// Bytes already in UTF-8 to stdout, flushed.
void PrintOutUtf8(const QByteArray& text);

// One line of stderr, prefixed "varnok-cli COMMAND: " (or "varnok-cli: " when command is empty).
// Messages name files and folders, so their control characters are escaped as EscapeControls
// does: a name cannot split the line or send the terminal an escape sequence.
void Complain(const QString& command, const QString& message);

// text with every control character written as an escape, the way `ls -b` shows names, so that a
// tab or line break in a title or a file name cannot split a line of the text output: "\t",
// "\n", "\r", "\\" for a backslash, and "\xHH" for the other control characters below 0x20 and
// 0x7F-0x9F, and for each byte of a name that is not UTF-8.
QString EscapeControls(const QString& text);

// path with the home folder written as "~", as people say it.
QString HomeShortened(const QString& path);

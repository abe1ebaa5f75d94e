#pragma once
// A hint for records read with the wrong code page: Cyrillic names written in CP866 and read as
// windows-1251, or the other way round, turn into strings of odd symbols.

#include "uComTradeFile.h"
#include "uGlobal.h"

#include <optional>

// The selector's other encoding when the station name and channel names, as read with Used, hold
// symbols outside letters, digits and common punctuation and read with clearly more Cyrillic letters in
// that other encoding; nothing otherwise. Works on the parsed names alone (both code pages are one byte
// per character, so the bytes are got back exactly), so it needs no file and costs microseconds.
std::optional<TEncoding> SuggestEncoding(const TCfgFile& Cfg, TEncoding Used);

// The status bar's text that points the user to Suggested.
QString EncodingHint(TEncoding Suggested);

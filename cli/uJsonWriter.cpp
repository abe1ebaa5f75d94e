/*
 * Builds JSON text in one string as calls arrive. Each Begin call pushes a flag onto fFirst, and
 * each Begin or value call first goes through Prefix, which writes the comma and, unless compact,
 * a line break indented two spaces per open container. The End calls pop that flag and add a break
 * before the closing bracket only when the container held something, so empty containers come out
 * as {} or []. Only closing the outermost object appends the final line break. Keys and string
 * values are escaped by Quote, and every Begin must be matched by its End.
 */
#include "uJsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdio>

void TJsonWriter::Break() {
    if (fCompact) return;
    fOut += '\n';
    fOut.append(fFirst.size() * 2, ' ');
}

void TJsonWriter::Prefix(const char* Key) {
    // At top level nothing is open, so the first value gets no comma and no break and starts at
    // column zero.
    if (!fFirst.empty()) {
        // A false flag means this container already holds an item. For example, the second key of
        // an object is preceded by a comma, and the first one is not.
        if (!fFirst.back()) fOut += ',';
        fFirst.back() = false;
        Break();
    }
    if (Key) {
        Quote(Key);
        fOut += fCompact ? ":" : ": ";
    }
}

void TJsonWriter::Quote(const std::string& Utf8) {
    fOut += '"';
    for (const char ch : Utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            fOut += "\\\"";
            break;
        case '\\':
            fOut += "\\\\";
            break;
        case '\n':
            fOut += "\\n";
            break;
        case '\r':
            fOut += "\\r";
            break;
        case '\t':
            fOut += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                fOut += buf;
            } else {
                fOut += ch;
            }
        }
    }
    fOut += '"';
}

void TJsonWriter::BeginObject(const char* Key) {
    Prefix(Key);
    fOut += '{';
    fFirst.push_back(true);
}

void TJsonWriter::EndObject() {
    // The flag is read before the pop. A container that is still marked first was never written
    // to, so it closes on the same line.
    const bool empty = fFirst.back();
    fFirst.pop_back();
    if (!empty) Break();
    fOut += '}';
    if (fFirst.empty()) fOut += '\n';
}

void TJsonWriter::BeginArray(const char* Key) {
    Prefix(Key);
    fOut += '[';
    fFirst.push_back(true);
}

void TJsonWriter::EndArray() {
    const bool empty = fFirst.back();
    fFirst.pop_back();
    if (!empty) Break();
    fOut += ']';
}

void TJsonWriter::String(const char* Key, const QString& Value) {
    Prefix(Key);
    Quote(Value.toStdString());
}

void TJsonWriter::Number(const char* Key, double Value) {
    Prefix(Key);
    // JSON has no literal for NaN or infinity, so those values are written as null.
    if (!std::isfinite(Value)) {
        fOut += "null";
        return;
    }
    char buf[32];
    // Without a format argument, to_chars gives the shortest text that reads back to the same
    // double. 32 bytes holds any such form.
    const auto r = std::to_chars(buf, buf + sizeof buf, Value);
    fOut.append(buf, r.ptr);
}

void TJsonWriter::Integer(const char* Key, std::int64_t Value) {
    Prefix(Key);
    fOut += std::to_string(Value);
}

void TJsonWriter::Bool(const char* Key, bool Value) {
    Prefix(Key);
    fOut += Value ? "true" : "false";
}

void TJsonWriter::Null(const char* Key) {
    Prefix(Key);
    fOut += "null";
}

#pragma once
// A small streaming JSON writer that keeps keys in the order they are written.

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class TJsonWriter {
public:
    // Compact: the whole document on one line (a JSON line), still ended by a line break.
    explicit TJsonWriter(bool Compact = false) : fCompact(Compact) {}
    void BeginObject(const char* Key = nullptr);
    void EndObject();
    void BeginArray(const char* Key = nullptr);
    void EndArray();
    void String(const char* Key, const QString& Value);
    void Number(const char* Key, double Value); // shortest round-trip form; null when not finite
    void Integer(const char* Key, std::int64_t Value);
    void Bool(const char* Key, bool Value);
    void Null(const char* Key);
    const std::string& Text() const { return fOut; }

private:
    void Prefix(const char* Key);
    // A line break and the indentation of the open containers; nothing when compact.
    void Break();
    void Quote(const std::string& Utf8);

    bool fCompact;
    std::string fOut;
    std::vector<bool> fFirst; // per open container: nothing written yet
};

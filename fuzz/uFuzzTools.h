#pragma once
// What the fuzz targets share: a scratch folder of their own for the files a reader opens, and the check
// that turns a broken promise of a reader into a finding.

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>

// The entry point every target defines; libFuzzer calls it, and so does the replay of the saved inputs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);

// A folder of this process under the temporary folder (TMPDIR), removed when the process ends normally.
QString FuzzDir();
// Writes Bytes to Name in FuzzDir() and returns the path; stops the run when the machine cannot write.
QString FuzzWrite(const QString& Name, QByteArrayView Bytes);

// Stops the run as a crash, so the fuzzer keeps the input: a reader broke one of its promises.
[[noreturn]] void FuzzFail(const char* What, const QString& Detail = QString());
inline void FuzzCheck(bool Condition, const char* What, const QString& Detail = QString()) {
    if (!Condition) FuzzFail(What, Detail);
}

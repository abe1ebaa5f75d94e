#pragma once
// Several Qt Test classes in one executable: each source registers its class, main runs them all.

#include <QObject>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

using TTestFactory = std::function<std::unique_ptr<QObject>()>;

inline std::vector<TTestFactory>& TestRegistry() {
    static std::vector<TTestFactory> registry;
    return registry;
}

struct TTestRegistrar {
    explicit TTestRegistrar(TTestFactory Factory) { TestRegistry().push_back(std::move(Factory)); }
};

#define WAVELOOK_REGISTER_TEST(Class)                                                                        \
    static const TTestRegistrar Class##Registrar{[] { return std::unique_ptr<QObject>(new Class); }};

// Runs every registered class; the result counts the failed test functions.
inline int RunRegisteredTests(int argc, char** argv) {
    int failed = 0;
    for (const TTestFactory& factory : TestRegistry()) {
        const std::unique_ptr<QObject> test = factory();
        failed += QTest::qExec(test.get(), argc, argv);
    }
    return failed;
}

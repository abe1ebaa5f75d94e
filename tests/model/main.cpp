/*
 * Runs the model, measure and settings test groups in turn under one QCoreApplication and exits
 * with the sum of their results.
 */
#include <QCoreApplication>

int RunTestModel(int argc, char** argv);
int RunTestMeasure(int argc, char** argv);
int RunTestSettings(int argc, char** argv);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int failed = 0;
    failed += RunTestModel(argc, argv);
    failed += RunTestMeasure(argc, argv);
    failed += RunTestSettings(argc, argv);
    return failed;
}

#include <QCoreApplication>

int RunTestModel(int argc, char** argv);
int RunTestMeasure(int argc, char** argv);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int failed = 0;
    failed += RunTestModel(argc, argv);
    failed += RunTestMeasure(argc, argv);
    return failed;
}

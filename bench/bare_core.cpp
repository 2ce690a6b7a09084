// bare-core: the baseline of printer-cli's start. A Qt Core program built as printer-cli
// is, doing the least any command-line tool of Qt does: it makes its application object,
// writes one line and ends.
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::fputs("ready\n", stdout);
    return 0;
}

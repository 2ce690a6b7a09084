#pragma once

#include "VirtualPrinter.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

namespace vprinter {

// What the virtual-printer program was asked to do.
struct ServerOptions {
    EngineOptions engine;
    bool listen = false;
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 0; // 0: any free port, printed at start
    bool pty = false;
    QString outputDir;
    QString stateFile;
    bool help = false;
    bool version = false; // --version: print the program's version and stop
    // The live view (--http): one web page for every printer of the program.
    bool http = false;
    QHostAddress httpAddress = QHostAddress(QHostAddress::LocalHost);
    quint16 httpPort = 0;
};

// False with a message for the user when the arguments cannot be used.
bool ParseCommandLine(const QStringList& arguments, ServerOptions& options, QString& error);
// Several printers in one program: their options separated by "--and". The live
// view's address may be given with any of them and is put into the first.
bool ParseCommandLines(const QStringList& arguments, QList<ServerOptions>& printers, QString& error);
QString UsageText();

} // namespace vprinter

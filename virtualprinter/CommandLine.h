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
};

// False with a message for the user when the arguments cannot be used.
bool ParseCommandLine(const QStringList& arguments, ServerOptions& options, QString& error);
QString UsageText();

} // namespace vprinter

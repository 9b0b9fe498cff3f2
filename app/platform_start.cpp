#include "platform_start.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QtCore/QString>
#include <QtCore/QtGlobal>

namespace brelvik::app {
namespace {

struct HeldMessage {
    QtMsgType type;
    // Qt's contexts point at string literals, which outlive the guard.
    const char* file;
    int line;
    const char* function;
    const char* category;
    QString text;
};

const char* program = nullptr;
QtMessageHandler passOn = nullptr;
std::vector<HeldMessage> held;

QString FirstLine(const QString& text)
{
    return text.section(u'\n', 0, 0).trimmed();
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtFatalMsg) {
        held.push_back({type, context.file, context.line, context.function, context.category, text});
        return;
    }
    // Qt's first warning names the cause ("could not connect to display :9"),
    // its fatal message the plugin that failed.
    const QString reason = held.empty() ? FirstLine(text) : FirstLine(held.front().text);
    std::fprintf(stderr, "%s: no display can be opened: %s\n", program, qPrintable(reason));
    std::fflush(stderr);
    // Qt is half way through its start: nothing of it can be cleaned up.
    std::_Exit(1);
}

}  // namespace

PlatformStart::PlatformStart(const char* name)
{
    program = name;
    passOn = qInstallMessageHandler(Hold);
}

PlatformStart::~PlatformStart()
{
    qInstallMessageHandler(passOn);
    for (const HeldMessage& message : held) {
        passOn(message.type, QMessageLogContext(message.file, message.line, message.function, message.category),
               message.text);
    }
    held.clear();
}

}  // namespace brelvik::app

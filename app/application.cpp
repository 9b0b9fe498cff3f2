/*
 * Shows an exception's message to the user in a modal critical message box and returns once it has
 * been closed.
 */
#include "application.h"

#include <QtGui/QGuiApplication>
#include <QtWidgets/QMessageBox>

namespace brelvik::app {

void ShowError(const std::exception& error)
{
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                    QString::fromUtf8(error.what()) + u'.', QMessageBox::Ok);
    box.exec();
}

}  // namespace brelvik::app

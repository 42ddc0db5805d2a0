/*
 * Builds a window-modal warning box with Cancel as its default and Escape button beside one
 * destructive button. It opens without blocking and reports through the callback whether the
 * destructive button was the one clicked.
 */
#include "app/views/inspector/confirmation_alert.h"

#include <QMessageBox>
#include <QPushButton>

namespace qv::app::inspector {

QMessageBox* openConfirmation(QWidget* parent, const QString& title, const QString& message,
                              const QString& destructiveTitle, std::function<void(bool confirmed)> closed) {
    auto* alert = new QMessageBox(parent);
    // The box deletes itself once closed, so the returned pointer must not be used after that.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setIcon(QMessageBox::Warning);
    alert->setWindowTitle(title);
    alert->setText(title);
    alert->setInformativeText(message);
    QPushButton* cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* destructive = alert->addButton(destructiveTitle, QMessageBox::DestructiveRole);
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    alert->setAccessibleName(title);
    alert->setWindowModality(Qt::WindowModal);
    QObject::connect(alert, &QMessageBox::finished, alert, [alert, destructive, closed = std::move(closed)] {
        closed(alert->clickedButton() == destructive);
    });
    alert->open();
    return alert;
}

}  // namespace qv::app::inspector

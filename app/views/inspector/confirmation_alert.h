#pragma once
// The inspector's confirmations: an alert over the window with a title, a message, "Cancel" and
// one destructive button. It does not block; `closed` runs once when it goes, with whether the
// destructive button closed it (Cancel, Escape and closing the window all count as not).

#include <functional>

#include <QString>

class QMessageBox;
class QWidget;

namespace qv::app::inspector {

QMessageBox* openConfirmation(QWidget* parent, const QString& title, const QString& message,
                              const QString& destructiveTitle, std::function<void(bool confirmed)> closed);

}  // namespace qv::app::inspector

/*
 * Builds a message box for each call and turns the button pressed into a plain return value.
 * exec() blocks until the box is closed, so the caller has its answer when the call returns. Texts
 * are set to plain format before that, so markup in them appears literally.
 */
#include "common/ui/message_service.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace common::ui {

namespace {

// Uses the title of the top-level window around `parent`; without a parent, or with an empty
// title, the application's display name.
QString Caption(QWidget* parent) {
  if (parent && !parent->window()->windowTitle().isEmpty()) return parent->window()->windowTitle();
  return QApplication::applicationDisplayName();
}

}  // namespace

void Dialog_Message_Service::Error(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Critical, Caption(parent), text, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void Dialog_Message_Service::Warning(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Warning, Caption(parent), text, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

bool Dialog_Message_Service::Ask(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Question, Caption(parent), text, QMessageBox::Yes | QMessageBox::No, parent);
  box.setTextFormat(Qt::PlainText);
  // Enter on an untouched box answers No.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

Answer Dialog_Message_Service::Ask_Or_Cancel(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Question, Caption(parent), text,
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
  box.setTextFormat(Qt::PlainText);
  // Unlike in Ask, Enter accepts here, while Escape cancels.
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::Cancel);
  switch (box.exec()) {
    case QMessageBox::Yes:
      return Answer::kYes;
    case QMessageBox::No:
      return Answer::kNo;
    default:
      return Answer::kCancel;
  }
}

int Dialog_Message_Service::Choose(QWidget* parent, const QString& text, const QStringList& choices) {
  QMessageBox box(QMessageBox::Question, Caption(parent), text, QMessageBox::NoButton, parent);
  box.setTextFormat(Qt::PlainText);
  QList<QAbstractButton*> buttons;
  for (const QString& choice : choices) {
    // The size is read before the push, so it is the index of the button being added: of three
    // choices the third (2 + 1 == 3) gets the reject role.
    buttons.push_back(box.addButton(
        choice, buttons.size() + 1 == choices.size() ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
  }
  if (!buttons.isEmpty()) {
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons.front()));
    box.setEscapeButton(buttons.back());
  }
  box.exec();
  const qsizetype chosen = buttons.indexOf(box.clickedButton());
  // A button outside the list counts as the last choice; with no choices at all the result is -1.
  return chosen >= 0 ? static_cast<int>(chosen) : static_cast<int>(choices.size()) - 1;
}

}  // namespace common::ui

#pragma once
// Message boxes of both programs go through this one service, so window
// tests can answer the questions and see every text that was shown.
#include <QString>
#include <QStringList>
#include <deque>

class QWidget;

namespace common::ui {

enum class Answer { kYes, kNo, kCancel };

class Message_Service {
 public:
  virtual ~Message_Service() = default;
  // Error icon and an OK button.
  virtual void Error(QWidget* parent, const QString& text) = 0;
  // Question icon with Yes and No; only Yes accepts.
  virtual bool Ask(QWidget* parent, const QString& text) = 0;
  // Warning icon and an OK button: done, but the user should know.
  virtual void Warning(QWidget* parent, const QString& text) = 0;
  // Question icon with Yes, No and Cancel; closing the box is Cancel.
  virtual Answer Ask_Or_Cancel(QWidget* parent, const QString& text) = 0;
};

// The real message boxes. Texts are shown as plain text: they may hold
// configuration names or language-file texts.
class Dialog_Message_Service final : public Message_Service {
 public:
  void Error(QWidget* parent, const QString& text) override;
  bool Ask(QWidget* parent, const QString& text) override;
  void Warning(QWidget* parent, const QString& text) override;
  Answer Ask_Or_Cancel(QWidget* parent, const QString& text) override;
};

// For tests: records what was shown and answers questions from a queue
// (No when the queue is empty; Cancel for a three-way question).
class Recording_Message_Service final : public Message_Service {
 public:
  void Error(QWidget*, const QString& text) override { errors.push_back(text); }
  void Warning(QWidget*, const QString& text) override { warnings.push_back(text); }
  bool Ask(QWidget*, const QString& text) override {
    questions.push_back(text);
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  Answer Ask_Or_Cancel(QWidget*, const QString& text) override {
    questions.push_back(text);
    if (choices.empty()) return Answer::kCancel;
    const Answer answer = choices.front();
    choices.pop_front();
    return answer;
  }
  void Clear() {
    errors.clear();
    warnings.clear();
    questions.clear();
    answers.clear();
    choices.clear();
  }

  QStringList errors;
  QStringList warnings;
  QStringList questions;
  std::deque<bool> answers;
  std::deque<Answer> choices;
};

}  // namespace common::ui

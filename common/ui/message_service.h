#pragma once
// Message boxes of both programs go through this one service, so window
// tests can answer the questions and see every text that was shown.
#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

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
  // Question icon with a button for each of `choices`, in that order; the
  // index of the one chosen. The last one is the way out: Escape and closing
  // the box choose it.
  virtual int Choose(QWidget* parent, const QString& text, const QStringList& choices) = 0;
};

// The real message boxes. Texts are shown as plain text: they may hold
// configuration names or language-file texts.
class Dialog_Message_Service final : public Message_Service {
 public:
  void Error(QWidget* parent, const QString& text) override;
  bool Ask(QWidget* parent, const QString& text) override;
  void Warning(QWidget* parent, const QString& text) override;
  Answer Ask_Or_Cancel(QWidget* parent, const QString& text) override;
  int Choose(QWidget* parent, const QString& text, const QStringList& choices) override;
};

// For tests: records what was shown and answers questions from a queue
// (No when the queue is empty; Cancel for a three-way question; the last
// choice, the way out, for a choice).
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
  int Choose(QWidget*, const QString& text, const QStringList& offered) override {
    questions.push_back(text);
    choices_offered.push_back(offered);
    if (picks.empty()) return static_cast<int>(offered.size()) - 1;
    const int pick = picks.front();
    picks.pop_front();
    return pick;
  }
  void Clear() {
    errors.clear();
    warnings.clear();
    questions.clear();
    answers.clear();
    choices.clear();
    choices_offered.clear();
    picks.clear();
  }

  QStringList errors;
  QStringList warnings;
  QStringList questions;
  std::deque<bool> answers;
  std::deque<Answer> choices;
  // The buttons each Choose offered, and the indices it answers with.
  std::vector<QStringList> choices_offered;
  std::deque<int> picks;
};

}  // namespace common::ui

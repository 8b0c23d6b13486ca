// Message dialogs that ask the user something and answer later, never blocking the loop.
#pragma once

#include <functional>
#include <string>

#include "ports/error.h"

namespace orvanta {

enum class DialogKind { info, warning, error };

// A question with two buttons of our own wording.
struct Question {
  std::string title;
  std::string message;  // plain text; a line feed starts a new line
  std::string accept_label;
  std::string decline_label;
  DialogKind kind = DialogKind::info;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Shows `question` in a dialog of its own, owned by no window, so it appears even while every
  // window of the application is hidden, and returns at once. Called on the loop thread.
  // `on_answer` runs later on the loop thread, at most once: true for the accept button, false
  // for the decline button or when the dialog is closed. It does not run for a dialog still
  // open when the application ends.
  virtual Status ask(const Question& question, std::function<void(bool accepted)> on_answer) = 0;
};

}  // namespace orvanta

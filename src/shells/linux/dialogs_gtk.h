// Dialogs as GTK message dialogs: no transient parent (so a question shows while the main
// window is hidden in the tray), shown without a nested loop, answered through the "response"
// signal.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <list>

#include "ports/dialogs.h"

namespace orvanta::linux_shell {

class GtkDialogs final : public Dialogs {
 public:
  GtkDialogs() = default;
  // Destroys the dialogs still open without answering them.
  ~GtkDialogs() override;
  GtkDialogs(const GtkDialogs&) = delete;
  GtkDialogs& operator=(const GtkDialogs&) = delete;

  Status ask(const Question& question, std::function<void(bool accepted)> on_answer) override;

 private:
  struct Open {
    GtkDialogs* owner;
    GtkWidget* dialog;
    std::function<void(bool)> on_answer;
    gulong response_handler = 0;
  };

  static void on_response(GtkDialog* dialog, gint response, gpointer open);
  void close(Open* open);

  std::list<Open> open_;
};

}  // namespace orvanta::linux_shell

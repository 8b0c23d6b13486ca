#include "shells/linux/dialogs_gtk.h"

#include "base/edge.h"
#include "base/text_direction.h"

namespace orvanta::linux_shell {
namespace {

GtkMessageType message_type(DialogKind kind) {
  switch (kind) {
    case DialogKind::warning:
      return GTK_MESSAGE_WARNING;
    case DialogKind::error:
      return GTK_MESSAGE_ERROR;
    case DialogKind::info:
      break;
  }
  return GTK_MESSAGE_INFO;
}

// Lays `widget` and everything inside it out in `direction`. Set per widget, not with GTK's
// default direction, which would turn every window of the process, the web view's included.
void set_direction_deep(GtkWidget* widget, GtkTextDirection direction) {
  gtk_widget_set_direction(widget, direction);
  if (!GTK_IS_CONTAINER(widget)) return;
  // forall, not foreach: the dialog's internal children (its content and button boxes) too.
  gtk_container_forall(
      GTK_CONTAINER(widget),
      +[](GtkWidget* child, gpointer data) {
        set_direction_deep(child, static_cast<GtkTextDirection>(GPOINTER_TO_INT(data)));
      },
      GINT_TO_POINTER(direction));
}

}  // namespace

GtkDialogs::~GtkDialogs() {
  while (!open_.empty()) close(&open_.front());
}

Status GtkDialogs::ask(const Question& question, std::function<void(bool)> on_answer) {
  // "%s": the message is text, never a format or markup. Not modal: the main window stays usable
  // while the question waits.
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GtkDialogFlags(0), message_type(question.kind),
                             GTK_BUTTONS_NONE, "%s", question.message.c_str());
  if (!dialog) return fail("dialog", "cannot create the dialog");
  gtk_window_set_title(GTK_WINDOW(dialog), question.title.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), question.accept_label.c_str(), GTK_RESPONSE_ACCEPT);
  gtk_dialog_add_button(GTK_DIALOG(dialog), question.decline_label.c_str(), GTK_RESPONSE_REJECT);
  // The question may appear while the user is typing in the main window: an Enter meant for the
  // page must only ever decline. Escape declines too.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
  // The message and its title decide the layout (icon, text, button order), whatever the locale.
  switch (first_strong_direction(question.message + question.title)) {
    case TextDirection::right_to_left:
      set_direction_deep(dialog, GTK_TEXT_DIR_RTL);
      break;
    case TextDirection::left_to_right:
      set_direction_deep(dialog, GTK_TEXT_DIR_LTR);
      break;
    case TextDirection::neutral:
      break;
  }
  // A screen reader names the dialog by its title; GTK would call it by its kind ("Information").
  if (AtkObject* accessible = gtk_widget_get_accessible(dialog)) {
    atk_object_set_name(accessible, question.title.c_str());
  }
  // Without an owner the dialog must find its own place on the screen.
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);

  Open& open = open_.emplace_back(Open{this, dialog, std::move(on_answer)});
  open.response_handler = g_signal_connect(dialog, "response", G_CALLBACK(on_response), &open);
  gtk_window_present(GTK_WINDOW(dialog));
  return {};
}

void GtkDialogs::on_response(GtkDialog*, gint response, gpointer data) {
  auto* open = static_cast<Open*>(data);
  auto on_answer = std::move(open->on_answer);
  open->owner->close(open);  // `open` is gone from here on
  at_edge("dialog answer", [&] {
    if (on_answer) on_answer(response == GTK_RESPONSE_ACCEPT);
  });
}

void GtkDialogs::close(Open* open) {
  g_signal_handler_disconnect(open->dialog, open->response_handler);
  gtk_widget_destroy(open->dialog);
  open_.remove_if([open](const Open& o) { return &o == open; });
}

}  // namespace orvanta::linux_shell

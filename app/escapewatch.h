// Notices the Escape key while a long job on the GUI thread handles pending
// window events, so that the user can stop a folder scan or a listing.
#pragma once

#include <QObject>

namespace sarumo {

class EscapeWatch : public QObject {
 public:
  enum class Input {
    Pass,   // other input reaches the windows as usual
    Block,  // mouse and key input other than Escape is dropped while watching
  };

  // Starts watching the whole application until destroyed.
  explicit EscapeWatch(Input input);
  ~EscapeWatch() override;
  EscapeWatch(const EscapeWatch&) = delete;
  EscapeWatch& operator=(const EscapeWatch&) = delete;

  // Handles the pending events; true once Escape has been pressed.
  bool poll();
  // Whether Escape has been pressed, without handling events.
  bool pressed() const { return pressed_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Input input_;
  bool pressed_ = false;
};

}  // namespace sarumo

#pragma once
// What the options window needs of windows above or beside it that it cannot include: the
// hardware wizard, the reporter's host, the race printout window and the main window's
// multi-lane frame. app/ plugs the real ones in; every call does nothing by default.
class OptionsHost {
 public:
  virtual ~OptionsHost() = default;
  // The hardware wizard: its first serial port (the timing box's) closed; the wizard shown,
  // not modal.
  virtual void CloseWizardPort() {}
  virtual void ShowWizard() {}
  // The reporter's host unloaded (character hidden) and shown again (loads the character).
  virtual void UnloadReporter() {}
  virtual void ShowReporter() {}
  // The race printout window: "Fenster nicht mehr anzeigen" cleared (the window created
  // hidden when needed), and the window shown, not modal.
  virtual void ClearPrintoutNoShow() {}
  virtual void ShowPrintout() {}
  // The main window's multi-lane frame shown or hidden.
  virtual void ShowMultiLaneFrame(bool bVisible) { (void)bVisible; }
};

void SetOptionsHost(OptionsHost* p);
OptionsHost& Host();

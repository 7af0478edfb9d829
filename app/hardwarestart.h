#pragma once
// Opens the lap-input hardware at start-up: the serial timing box, the USB box, the control
// unit, the plain serial box and the second port, as the settings name them.
class QWidget;

// The hardware set-up wizard as start-up needs it; the wizard window plugs itself in. Without
// one, a wait for a port ends at once with no port (the user sets one later in the options).
class HardwareWizard {
 public:
  virtual ~HardwareWizard() = default;
  // Loads the wizard hidden along with the hardware form (its loading sets up the
  // light-barrier page from the settings).
  virtual void Load() {}
  // Shows the wizard so that the user can choose a port or the simulation.
  virtual void ShowForPort() {}
  virtual bool Available() const { return false; }
};
void SetHardwareWizard(HardwareWizard* wizard);
HardwareWizard& Wizard();

enum class HardwareStartResult { Continue, EndProgram };

// Runs the hardware start (mainWindow is hidden while the wizard waits after a wrong port);
// EndProgram after the USB box's fatal error (the settings are saved
// then, with the control unit switched off).
HardwareStartResult HardwareStart(QWidget* mainWindow);

// Runs the event loop until iComPort is set or the simulation switched on, the user left the
// wizard without a choice (Esc, its close), or the wizard is gone; true when a port was set.
bool WaitForPortOrSimulation();
// The wizard changed the port or the simulation setting (or went): the wait above ends when
// its condition holds.
void EndWaitForPort();
// The user left the wizard without a choice: the wait ends without a port, and start-up goes
// on without a lap input (the options' hardware button or the next start asks again).
void LeaveWaitForPort();

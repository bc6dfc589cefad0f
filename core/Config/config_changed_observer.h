// Implemented by components that follow a group of settings: told, on the
// main thread, after the settings page of the group applied its values.

#ifndef CORE_CONFIG_CONFIG_CHANGED_OBSERVER_H_
#define CORE_CONFIG_CONFIG_CHANGED_OBSERVER_H_

class ConfigChangedObserver {
 public:
  virtual ~ConfigChangedObserver() {}
  virtual void OnConfigChanged() = 0;
};

#endif  // CORE_CONFIG_CONFIG_CHANGED_OBSERVER_H_

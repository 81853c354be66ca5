#pragma once

#include <unicode/unistr.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "actions/ActionContexts.h"
#include "platform/PlistValue.h"

namespace velmora {

using ParameterList = platform::PlistValue::Dictionary;

// The root of every action: a parameter list of property-list values (the only persistent
// state; the param... fields of subclasses are a cache refreshed by prepareParameters), with
// defaults, merging of stored lists, observation of every key and the computed summaries.
// An action is used by one thread at a time.
class BaseAction {
 public:
  // Called after a parameter changed through the observable setter or a merge, with the key
  // ("userDescription2" too, after every observable change of a parameter).
  using Observer = std::function<void(BaseAction& action, const std::string& key)>;
  using ObserverToken = std::uint64_t;

  // Creates an action with its default parameters. Always create actions this way (or through
  // the catalogue, which also merges stored parameters): a constructor cannot reach the
  // subclass's defaultParameters.
  template <typename T, typename... Args>
  static std::unique_ptr<T> make(Args&&... args) {
    std::unique_ptr<T> action(new T(std::forward<Args>(args)...));
    action->initialize();
    return action;
  }

  virtual ~BaseAction() = default;
  BaseAction(const BaseAction&) = delete;
  BaseAction& operator=(const BaseAction&) = delete;

  // The stable name the action is created, listed and stored under; "" for abstract ones.
  virtual std::string actionName() const { return {}; }
  virtual ParameterList defaultParameters() const;
  virtual void prepareParameters() {}

  // A copy; later changes of the action do not show in it.
  ParameterList parameterList() const { return dic; }
  // Merges a stored list (old key spellings converted); keys it lacks keep their values.
  virtual void setParameterList(const ParameterList& list);

  icu::UnicodeString getParamString(std::string_view key) const;
  std::string getParamUtf8(std::string_view key) const;
  std::int32_t getParamInt(std::string_view key, std::int32_t defaultTo) const;
  // The stored value, or none.
  platform::PlistValue valueForUndefinedKey(std::string_view key) const;
  // The observable setter. A none value (a cleared control) stores "" over text and 0 over a
  // number, and leaves other values alone.
  void setValue(const platform::PlistValue& value, const std::string& key);
  // Keeps only the first code unit of a text parameter (storing it back when it was longer).
  icu::UnicodeString limitTextFieldInputTo1Character(const std::string& key);

  // Subscribes to every key present now; the token removes the subscription.
  ObserverToken registerObserverForAllValues(Observer observer);
  void removeObserver(ObserverToken token);

  // The menu text of the action; the summary of its settings; a dump for the debug log.
  std::string userDescription() const;
  virtual std::string userDescription2();
  std::string description() const;

  // Non-renaming actions: prepares and performs on the item's path.
  virtual void executeWithInputContext(const InputContext& input, OutputContext& output);
  virtual void perform(const std::string& path) {}
  virtual bool shouldRegisterWithActionList() const { return true; }

  static std::string internalKeyToExternalKey(const std::string& key);
  static ParameterList cleanUpPotentiallyOldParameterList(const ParameterList& list);

 protected:
  BaseAction() = default;
  // Sets the parameter list to the defaults (called by make).
  void initialize() {
    dic = defaultParameters();
    ++parameterVersion_;
  }
  void notify(const std::string& key);
  // Changes whenever the parameter list changes through setValue or setParameterList (code
  // writing dic directly calls parametersChanged). prepareParameters of an action that runs
  // once per item may skip its copying while this stays the same.
  std::uint64_t parameterVersion() const { return parameterVersion_; }
  void parametersChanged() { ++parameterVersion_; }

  ParameterList dic;  // the parameter list

 private:
  std::uint64_t parameterVersion_ = 0;
  std::map<ObserverToken, Observer> observers_;
  ObserverToken nextToken_ = 1;
};

// The root of every renaming action: cuts the part of the name the fragment selection picks,
// lets the action transform it, and glues the result back into the new name.
class BaseRenameAction : public BaseAction {
 public:
  // Presentation hints for the parameter panel.
  virtual double preferredTagLibraryDisplayHeight() const { return 100.0; }
  virtual bool usesTagLibrary() const { return false; }
  virtual bool usesMP3TagLibrary() const { return false; }
  virtual bool isFragmentSelectionSupported() const { return true; }
  virtual bool hasLongParameterList() const { return false; }
  virtual bool usesMiniButtons() const { return false; }

  ParameterList defaultParameters() const override;
  void prepareParameters() override;

  // The transformation of the selected part. Actions override one of the two; the base
  // versions prepare the parameters and give "not yet implemented.".
  virtual icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                         const InputContext& input);
  virtual icu::UnicodeString processName(const icu::UnicodeString& name, const std::string& path,
                                         const InputContext& input, OutputContext& output);

  // Computes the new name of one item into output.newName.
  void executeWithInputContext(const InputContext& input, OutputContext& output) override;

 protected:
  std::int32_t paramFragmentSelectionMode = 1;
};

}  // namespace velmora

/*
 * Turns an action's text name into a new object of the matching class. A fixed table pairs names
 * with plain function pointers, one small template instance per class, so nothing is built until a
 * caller runs one of them. The lookup function finds the name and calls its pointer; code that
 * only wants to know whether a name exists can search the table and build nothing. The keys must
 * match what the classes report as their own names, because ActionList compares the two after
 * creation and throws when they differ.
 */
#include "actions/ActionFactory.h"

#include "actions/BaseAction.h"
#include "actions/sequences/RenameFromListAction.h"
#include "actions/sequences/RomanAndAlphabeticalActions.h"
#include "actions/sequences/SequenceNumberActions.h"
#include "actions/text/CaseActions.h"
#include "actions/text/CharacterActions.h"
#include "actions/text/FileSystemNameActions.h"
#include "actions/text/InsertMoveTextActions.h"
#include "actions/text/NumberActions.h"
#include "actions/text/RegExActions.h"
#include "actions/text/RemoveByPositionActions.h"
#include "actions/text/ReplaceTextActions.h"
#include "settings/VLMRGlobalPreferencesPseudoAction.h"

namespace velmora {
namespace {

// Wraps creation in a function whose type is exactly ActionCreator. BaseAction::make<T> cannot go
// into the table itself, because it returns unique_ptr<T> and C++ does not convert between
// function pointer types with different return types. T must derive from BaseAction and be
// constructible without arguments, or its table line does not compile.
template <typename T>
std::unique_ptr<BaseAction> create() {
  // make constructs the object and then fills its parameter list from the virtual
  // defaultParameters. Plain construction would skip that second step.
  return BaseAction::make<T>();
}

}  // namespace

// Hands out a reference to one shared constant map, so callers can keep iterators into it without
// copying.
const std::map<std::string, ActionCreator, std::less<>>& actionFactoryTable() {
  // Built on the first call, which the language guarantees happens once even with several threads.
  // Lookups go by the key alone, and the class name may differ from it: "Add to front" creates
  // AddToBeginningAction. A key entered twice raises no error; the map keeps just one of the two
  // lines.
  static const std::map<std::string, ActionCreator, std::less<>> kTable{
      // ---- action name -> class (one line per action; keep in name order) ----
      {"Add alphabetical sequence to end", &create<AddAlphabeticalSequenceToEndAction>},
      {"Add alphabetical sequence to start", &create<AddAlphabeticalSequenceToStartAction>},
      {"Add number to end", &create<AddNumberToEndAction>},
      {"Add number to start", &create<AddNumberToStartAction>},
      {"Add roman numeral to end", &create<AddRomanNumeralToEndAction>},
      {"Add roman numeral to start", &create<AddRomanNumeralToStartAction>},
      {"Add to end", &create<AddToEndAction>},
      {"Add to front", &create<AddToBeginningAction>},
      {"Change numbers", &create<ChangeNumbersAction>},
      {"Completely rename", &create<CompletelyReplaceAction>},
      {"Convert to Mac OS 9", &create<ConvertToMacOS9Action>},
      {"Convert to NTFS", &create<ConvertToNTFSAction>},
      {"Expand camel case", &create<ExpandCamelCaseAction>},
      {"Fold String", &create<FoldStringAction>},
      {"Insert alphabetical sequence after existing text",
       &create<InsertAlphabeticalSequenceAfterExistingTextAction>},
      {"Insert alphabetical sequence at position",
       &create<InsertAlphabeticalSequenceAtPositionAction>},
      {"Insert alphabetical sequence in front of existing text",
       &create<InsertAlphabeticalSequenceInFrontOfExistingTextAction>},
      {"Insert at end of text", &create<InsertTextAfterExistingTextAction>},
      {"Insert at position", &create<InsertTextAtPositionAction>},
      {"Insert in front of text", &create<InsertInFrontOfTextAction>},
      {"Insert number after existing text", &create<InsertNumberAfterExistingTextAction>},
      {"Insert number at position", &create<InsertNumberAtPositionAction>},
      {"Insert number in front of existing text", &create<InsertNumberInFrontOfExistingTextAction>},
      {"Insert roman numeral after existing text", &create<InsertRomanAfterExistingTextAction>},
      {"Insert roman numeral at position", &create<InsertRomanAtPositionAction>},
      {"Insert roman numeral in front of existing text",
       &create<InsertRomanNumeralInFrontOfExistingTextAction>},
      {"Keep only specific characters", &create<KeepOnlySpecificCharactersAction>},
      {"Make lowercase", &create<LowercaseAction>},
      {"Make propercase", &create<ProperCaseAction>},
      {"Make sentencecase", &create<SentenceCaseAction>},
      {"Make uppercase", &create<UppercaseAction>},
      {"Move text after existing text", &create<MoveTextAfterExistingTextAction>},
      {"Move text in front of existing text", &create<MoveTextInFrontOfExistingTextAction>},
      {"Move text to end", &create<MoveTextToEndAction>},
      {"Move text to front", &create<MoveTextToFrontAction>},
      {"Move text to position", &create<MoveTextToPositionAction>},
      {"Produce alphabetical list", &create<ProduceAlphabeticalListAction>},
      {"Produce numbered list", &create<ProduceNumberedListAction>},
      {"Produce roman numeral list", &create<ProduceRomanNumberalListAction>},
      {"Reg Ex Replacement", &create<RegExReplacementAction>},
      {"Reg Ex Substitution", &create<RegExAction>},
      {"Remove anywhere", &create<RemoveAnywhereAction>},
      {"Remove at front", &create<RemoveAtFrontAction>},
      {"Remove characters", &create<RemoveCharactersAction>},
      {"Remove from end", &create<RemoveFromEndAction>},
      {"Remove numbers", &create<RemoveNumbersAction>},
      {"Remove text", &create<RemoveTextAction>},
      {"Remove text at end", &create<RemoveTextAtEndAction>},
      {"Remove text at front", &create<RemoveTextAtFrontAction>},
      {"Remove trailing spaces", &create<RemoveTrailingSpacesAction>},
      {"Remove vowels", &create<RemoveVowelsAction>},
      {"Rename from list", &create<RenameFromListAction>},
      {"Replace at end", &create<ReplaceAtEndAction>},
      {"Replace at front", &create<ReplaceAtFrontAction>},
      {"Replace characters", &create<ReplaceCharactersAction>},
      {"Replace text", &create<ReplaceTextAction>},
      {"Truncate", &create<TruncateAction>},
      {"Truncate to DOS", &create<TruncateToDOSAction>},
      {"VLMR global settings", &create<VLMRGlobalPreferencesPseudoAction>},
      // ---- end of table ----
  };
  return kTable;
}

// Gives the caller ownership of a fresh object on each call. The match is exact: "Truncate" yields
// a TruncateAction, "truncate" yields null. Parameters saved by the user are not applied here;
// ActionList adds them afterwards.
std::unique_ptr<BaseAction> createActionNamed(std::string_view name) {
  const auto& table = actionFactoryTable();
  // The std::less<> comparator lets find take the string_view directly, without a temporary
  // std::string.
  auto it = table.find(name);
  return it == table.end() ? nullptr : it->second();
}

}  // namespace velmora

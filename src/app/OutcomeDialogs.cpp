/*
 * Holds the wording of every result dialog in one constant table and hands out entries by dialog.
 * TextOf uses the OutcomeDialog value directly as the index, so the table order must match the
 * enum order: fourteen entries for fourteen enumerators, from LogFailed to CompFailed. Each
 * entry's Info and InfoRow tell ShowOutcome which value it passes to ResultDialog for which row:
 * the error code for the entries with an "Error Code  : " line, the model for those ending "You
 * can now use your ", or EstimateMinutes for the two that offer the COMPREHENSIVE TEST. LineCount
 * says how many of the six Lines are used.
 */
#include "app/OutcomeDialogs.h"

#include <array>
#include <cstddef>

namespace {

// Stored as each entry's Colour, which ShowOutcome passes to ResultDialog for both the frame and
// the title.
constexpr uint8_t Pass = 2, Fail = 4, Warning = 8;
constexpr const char* PassTitle = "P A S S";
constexpr const char* FailTitle = "F A I L";
constexpr const char* WarningTitle = "W A R N I N G";

// Shared by RestoredOfferComp and QuickPassOfferComp, so the two offers read the same. Both
// entries set Info to Minutes with InfoRow 14, so the estimate sits beside the "minutes." line.
constexpr const char* OfferComp[5] = {
    "It is recommended that the COMPREHENSIVE TEST be",
    "performed next.  This will perform a sequential",
    "Read scan of the entire HDD and it will take around",
    "   minutes.",
    "Do you want to perform the COMPREHENSIVE TEST ?",
};

using enum OutcomeInfo;

// Indexed by OutcomeDialog.
constexpr std::array<OutcomeDialogText, 14> Dialogs{{
    {FailTitle, Fail, 5,
     {"There was an error in saving the log", "file to the HDD.", "Error Code  : ",
      "Please contact Talvero Customer Service", "for repair."},
     false, Code, 12},
    {WarningTitle, Warning, 6,
     {"A few Bad Blocks were detected during QUICK TEST.", "Error Code  : ",
      "It is possible to restore these bad blocks", "to good blocks.  However, any data saved in these",
      "bad blocks will be removed.", "Do you want to proceed ?"},
     true, Code, 11},
    {PassTitle, Pass, 6,
     {"All of the Bad Blocks were successfully restored.", OfferComp[0], OfferComp[1], OfferComp[2],
      OfferComp[3], OfferComp[4]},
     true, Minutes, 14},
    {PassTitle, Pass, 6,
     {"The drive passed the QUICK TEST.", OfferComp[0], OfferComp[1], OfferComp[2], OfferComp[3],
      OfferComp[4]},
     true, Minutes, 14},
    {PassTitle, Pass, 2, {"Only the QUICK TEST was performed for this HDD.", "No Error was detected on the HDD."},
     false, None, 0},
    {PassTitle, Pass, 3,
     {"The drive passed the QUICK TEST.", "Only the QUICK TEST was performed for this HDD.",
      "No Error was detected on the HDD."},
     false, None, 0},
    {FailTitle, Fail, 5,
     {"The drive did not pass the QUICK TEST.", "An Error was detected on the HDD.", "Error Code  : ",
      "Please contact Talvero Customer Service", "for repair."},
     false, Code, 12},
    {FailTitle, Fail, 3,
     {"Some Bad Blocks were not successfully restored.", "Please contact Talvero Customer Service",
      "for repair."},
     false, None, 0},
    {WarningTitle, Warning, 5,
     {"It is recommended to reinstall the system.", "The HDD will be usable after reinstallation",
      "of the system.", "If you wish to repair the HDD, please contact", "the Talvero Customer Service."},
     false, None, 0},
    {WarningTitle, Warning, 6,
     {"A few Bad Blocks were detected in COMPREHENSIVE", "Error Code  : ",
      "It is possible to restore these bad blocks to", "good blocks.  However, any data saved in these",
      "bad blocks will be removed.", "Do you want to proceed ?"},
     true, Code, 11},
    {PassTitle, Pass, 4,
     {"All of the Bad Blocks were successfully restored.", "Both the QUICK TEST and COMPREHENSIVE TEST have",
      "finished successfully.", "You can now use your "},
     false, Model, 13},
    {PassTitle, Pass, 4,
     {"The drive passed the COMPREHENSIVE TEST.", "Both the QUICK TEST and COMPREHENSIVE TEST have",
      "finished successfully.", "You can now use your "},
     false, Model, 13},
    {PassTitle, Pass, 5,
     {"The drive passed the COMPREHENSIVE TEST.", "Both the QUICK TEST and COMPREHENSIVE TEST have",
      "finished successfully.", "No Error was detected on the HDD.", "You can now use your "},
     false, Model, 14},
    {FailTitle, Fail, 5,
     {"The drive did not pass the COMPREHENSIVE TEST.", "An Error was detected on the HDD.", "Error Code  : ",
      "Please contact Talvero Customer Service", "for repair."},
     false, Code, 12},
}};

}  // namespace

// No range check is made, so only the fourteen enumerators are valid arguments.
const OutcomeDialogText& TextOf(OutcomeDialog dialog) { return Dialogs[static_cast<std::size_t>(dialog)]; }

/*
 * Runs the token text check and then the file check on one text, and returns the first failure as
 * a message.
 */
#include "fuzz/round_trip_property.h"

#include "tools/round_trip.h"

namespace tamblet::fuzz {

std::string check_round_trip(std::string_view text) {
  Mismatch tokens = check_token_text_round_trip(text);
  if (tokens.found) return "token text round trip broken: " + tokens.message;
  FileRoundTrip result = check_file_round_trip(text);
  using Stage = FileRoundTrip::Stage;
  // Only these three stages count as broken; any other result gives the empty string.
  if (result.stage == Stage::Layout || result.stage == Stage::Print || result.stage == Stage::Relex) {
    return "round trip broken (" + std::string(stage_name(result.stage)) + ") at " + result.where + ": " +
           result.message;
  }
  return "";
}

}  // namespace tamblet::fuzz

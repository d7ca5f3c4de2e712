// What zelor-scan takes from an instrument reply: only the answer to the
// command it asked, holding a real value. The window reads the same replies
// leniently (the first number anywhere in the text); a script must never get
// a value the instrument did not give.
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

// The value of `reponse` (its printable bytes, the closing check character
// dropped) when it answers `commande`: the text after the command's echo,
// the command without its "?". Nothing when it echoes something else.
std::optional<std::string> ValeurRepondue(std::string_view commande, std::string_view reponse);

// `texte` as a number when it is one and nothing else (spaces around it
// allowed); nothing otherwise.
std::optional<double> NombreSeul(std::string_view texte);

// The instrument's own answers for "no reading": "UNDER", "OVER", "***".
bool SansLecture(std::string_view valeur);

// Why a reading reply's value (after its echo) is no absorbance the
// instrument could give: no number, or beyond its limits `mini`..`maxi` by
// more than the noise of a reading at the limit (it says "UNDER" or "OVER"
// there). Nothing for a reading and for its own "no reading" answers.
std::optional<QString> RefusAbsorbance(std::string_view valeur, double mini, double maxi);

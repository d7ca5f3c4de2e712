// The name rules of DDE, the same whatever carries the conversations.
#include <algorithm>

#include "platform/Dde.h"

namespace dde {

bool MemeNom(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool ConnexionAcceptee(const QString& serviceDemande, const QString& topicDemande, const QString& service,
                       const QStringList& topics) {
  if (topicDemande.isEmpty()) return false;
  if (!serviceDemande.isEmpty() && !MemeNom(serviceDemande, service)) return false;
  return std::any_of(topics.begin(), topics.end(),
                     [&](const QString& t) { return MemeNom(t, topicDemande); });
}

}  // namespace dde

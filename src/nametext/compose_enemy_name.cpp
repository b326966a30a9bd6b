// The name sites' texts, one per site.
#include "nametext/compose_enemy_name.h"

#include "support/init_order.h"

ORRIVANE_INIT_GLOBALS nametext::KeptName composedNamePlain;
ORRIVANE_INIT_GLOBALS nametext::KeptName composedNameMarkup;

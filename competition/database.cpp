#include "competition/database.h"

void RenndatenButton(int index) { (void)index; }

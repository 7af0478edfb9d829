#pragma once
// The competition database's buttons on the heat page: 0 save, 1 load, 2 delete.
void RenndatenButton(int index);

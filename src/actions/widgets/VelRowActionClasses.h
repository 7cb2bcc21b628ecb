#pragma once
// Registers the actions that reorder, smear, batch-update and work through
// every row of a grid, and the small toolbar actions.
void RegisterRowActionClasses();

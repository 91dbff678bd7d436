/*
 * Defines the shared scroll index, which starts at the first page.
 */
#include "screens/sharedLastPageIndex.h"

int sharedLastPageIndex = 0;

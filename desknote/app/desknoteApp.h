// desknoteApp: the creator application. It opens the main window and lives
// until that window closes.
#ifndef _DESKNOTE_APP_H
#define _DESKNOTE_APP_H

#include <Application.h>

class desknoteApp : public BApplication {
public:
	desknoteApp();
	virtual ~desknoteApp();
};

#endif  // _DESKNOTE_APP_H

#include "desknoteApp.h"

#include "desknoteReplicant.h"
#include "desknoteWindow.h"

desknoteApp::desknoteApp() : BApplication(app_signature)
{
	desknoteWindow* window = new desknoteWindow();
	window->Show();
}

desknoteApp::~desknoteApp()
{
}

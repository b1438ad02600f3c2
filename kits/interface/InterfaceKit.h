// The Interface Kit: every header of it that the kits provide
// (docs/architecture.md lists what exists, what is partial and what is
// absent).
#ifndef _INTERFACE_KIT_H
#define _INTERFACE_KIT_H

#include <Alert.h>
#include <Bitmap.h>
#include <Box.h>
#include <Button.h>
#include <Control.h>
#include <Dragger.h>
#include <Font.h>
#include <GraphicsDefs.h>
#include <InterfaceDefs.h>
#include <Invoker.h>
#include <MenuItem.h>
#include <Point.h>
#include <PopUpMenu.h>
#include <Rect.h>
#include <Screen.h>
#include <Shelf.h>
#include <TextControl.h>
#include <View.h>
#include <Window.h>

#endif  // _INTERFACE_KIT_H

#pragma once
// Registers the developer tools' classes that function schemas name (script
// export and import, definition transfer, customisation loading, definition
// tests, upgrade tools), so the function runtime can create them by name.
void RegisterDevtoolsClasses();

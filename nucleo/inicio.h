#pragma once
// The app's entry point on the core side, called once by the host after it
// has registered the platform services and before the window shows.
namespace inicio {

void iniciar();

}  // namespace inicio

// The viewer page's entry points (Vorn.render, Vorn.theme) are answered by the application's own
// page program; this file names them for the page's security policy and for readers of the folder.
window.Vorn = window.Vorn || {};

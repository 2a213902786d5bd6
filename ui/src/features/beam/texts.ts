// Texts that stay English in every language.
export const SHARE_NAME = "Engineers-Subnet-Node";
export const PASSCODE_LABEL = "AES-GCM PASSCODE";
export const PORT_PREFIX = "TCP Port: ";
export const PASSCODE_EXAMPLE = "cosmic-router-secure-packet";

export const NEARBY_DECRYPT_FAILED = "Decryption failed. Check the passcode and try again.";
export const NEARBY_IMPORTED = "Successfully received and imported payload!";
export const REMOTE_SENT = "Payload sent and decrypted successfully on remote client!";
export const REMOTE_SOCKET_ERROR = "WebSocket connection error";
export const REMOTE_DECRYPT_FAILED = "Decryption failed. Check passcode spelling.";
export const REMOTE_IMPORTED = "Payload decrypted and imported successfully!";
export const REMOTE_CONNECT_FAILED = "Failed to connect to remote relay.";
